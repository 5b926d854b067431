// The field tables of Kxr59Window's records (the KXR59 family).
#pragma once

#include "window/model/field_tables.h"

namespace kxwin {

const ModelLayouts& kxr59Layouts();

}  // namespace kxwin

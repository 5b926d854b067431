// The model targets read replies as Kxr59Window does.
#include "window/model/fuzz/fuzz_entries.h"

const kxwin::fuzz::Family& kxwin::fuzz::fuzzFamily() { return kxr59Family(); }

// The configuration file's reader on any file a user might open or load: it refuses the file
// whole or gives a model as a scan would leave it, which the writer puts down again so that
// the same model is read back.
#include <string>

#include "platform/fuzzing/fuzz_target.h"
#include "window/kxr59/kxr59_tables.h"
#include "window/model/config_file.h"
#include "window/model/fuzz/fuzz_entries.h"

namespace {

std::string check(kxfuzz::Input input) {
    using kxwin::CConfigFile;
    const auto& layouts = kxwin::kxr59Layouts();
    auto read = CConfigFile::Read(kxfuzz::asText(input), layouts);
    if (!read.model) {
        if (read.refusal == CConfigFile::Refusal::None) return "no model and no refusal";
        if (read.why.empty()) return "a refusal without a reason";
        return {};
    }
    if (read.refusal != CConfigFile::Refusal::None) return "a model with a refusal";
    if (read.model->controllerCount < 1) return "a model without controllers";
    if (std::string why = kxwin::fuzz::checkModel(*read.model); !why.empty()) return why;
    const std::string written = CConfigFile::Write(*read.model);
    auto again = CConfigFile::Read(written, layouts);
    if (!again.model) return "the written file is refused: " + again.why;
    if (!(*again.model == *read.model)) return "the written file reads as another model";
    if (CConfigFile::Write(*again.model) != written) return "a second write differs";
    return {};
}

}  // namespace

const kxfuzz::Target kxfuzz::kTarget{"model_config_file", check};

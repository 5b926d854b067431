// One fuzz target per parse operation; KX_FUZZ_OPERATION names it.
#include "tools/fuzzing/fuzz_target.h"
#include "window/model/fuzz/fuzz_entries.h"

const kxfuzz::Target kxfuzz::kTarget{
    "model_" KX_FUZZ_OPERATION, [](kxfuzz::Input input) {
        return kxwin::fuzz::checkReply(*kxwin::fuzz::findOperation(KX_FUZZ_OPERATION),
                                       kxfuzz::asText(input));
    }};

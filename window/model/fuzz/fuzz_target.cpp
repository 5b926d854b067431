// One fuzz target per parse operation of a window program's reply parser: KX_FUZZ_OPERATION
// names the operation, KX_FUZZ_PREFIX the program's family, whose fuzzFamily() the target
// links.
#include "platform/fuzzing/fuzz_target.h"
#include "window/model/fuzz/fuzz_entries.h"

const kxfuzz::Target kxfuzz::kTarget{
    KX_FUZZ_PREFIX KX_FUZZ_OPERATION, [](kxfuzz::Input input) {
        return kxwin::fuzz::checkReply(kxwin::fuzz::fuzzFamily(), *kxwin::fuzz::findOperation(KX_FUZZ_OPERATION),
                                       kxfuzz::asText(input));
    }};

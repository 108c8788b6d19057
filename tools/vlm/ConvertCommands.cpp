// Sub-command that converts a RAR comic into a ZIP comic, on the Desktop or in
// a given folder.
#include "VlmCommand.h"
#include "archives/ZEPHArchiveConversion.h"

namespace vlm::tool {
namespace {

int convert(const QStringList& args)
{
    if (args.isEmpty() || args.size() > 2) return usage("convert");
    Error error;
    const auto destination = convertCbrToCbz(args[0], &error, args.value(1));
    if (!destination) return fail(error);
    out() << *destination << '\n';
    return 0;
}

VLM_COMMAND("convert", "PATH [DESTDIR]",
            "convert a RAR comic into a ZIP comic on the Desktop (or in DESTDIR)", convert);

}  // namespace
}  // namespace vlm::tool

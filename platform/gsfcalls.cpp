#include "platform/gsfcalls.h"

#include <dlfcn.h>
#include <mutex>

namespace {

// Resolves every call or none: a table with a gap would fail at its first use instead.
bool resolve(void* library, TGsfCalls& calls) {
    bool all = true;
    auto take = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
        all = all && call != nullptr;
    };
    take(calls.InputMemoryNew, "gsf_input_memory_new");
    take(calls.InputName, "gsf_input_name");
    take(calls.InputSize, "gsf_input_size");
    take(calls.InputRead, "gsf_input_read");
    take(calls.InfileNumChildren, "gsf_infile_num_children");
    take(calls.InfileChildByIndex, "gsf_infile_child_by_index");
    take(calls.InfileGetType, "gsf_infile_get_type");
    take(calls.InfileMsoleNew, "gsf_infile_msole_new");
    take(calls.InfileMsoleGetClassId, "gsf_infile_msole_get_class_id");
    take(calls.OutputStdioNewFile, "gsf_output_stdio_new_FILE");
    take(calls.OutputWrite, "gsf_output_write");
    take(calls.OutputClose, "gsf_output_close");
    take(calls.OutfileNewChild, "gsf_outfile_new_child");
    take(calls.OutfileMsoleNew, "gsf_outfile_msole_new");
    take(calls.OutfileMsoleSetClassId, "gsf_outfile_msole_set_class_id");
    // GObject's and GLib's calls come with libgsf, which needs them itself.
    take(calls.ObjectUnref, "g_object_unref");
    take(calls.ClearError, "g_clear_error");
    take(calls.TypeCheckInstanceIsA, "g_type_check_instance_is_a");
    return all;
}

} // namespace

const TGsfCalls* GsfCalls() {
    static TGsfCalls calls{};
    static bool usable = false;
    static std::once_flag once;
    std::call_once(once, [] {
        // Found by its library name, as the libraries the program is linked with are;
        // kept open for the rest of the process, as a linked library would be.
        void* library = ::dlopen(KW_GSF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        auto init = reinterpret_cast<decltype(&::gsf_init)>(::dlsym(library, "gsf_init"));
        if (init == nullptr || !resolve(library, calls))
            return;
        init();
        usable = true;
    });
    return usable ? &calls : nullptr;
}

#pragma once
// libgsf, opened when the first compound file is read or written rather than with the
// program: it brings GIO, GObject and libxml2 along, whose loading and set-up would
// otherwise be paid by every start, also by the many that never open an edit-data file.
// The calls keep libgsf's own declarations; the type checks and casts that its headers
// write as macros over linked functions are had through the table too.

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

struct TGsfCalls {
    decltype(&::gsf_input_memory_new) InputMemoryNew;
    decltype(&::gsf_input_name) InputName;
    decltype(&::gsf_input_size) InputSize;
    decltype(&::gsf_input_read) InputRead;
    decltype(&::gsf_infile_num_children) InfileNumChildren;
    decltype(&::gsf_infile_child_by_index) InfileChildByIndex;
    decltype(&::gsf_infile_get_type) InfileGetType;
    decltype(&::gsf_infile_msole_new) InfileMsoleNew;
    decltype(&::gsf_infile_msole_get_class_id) InfileMsoleGetClassId;
    decltype(&::gsf_output_stdio_new_FILE) OutputStdioNewFile;
    decltype(&::gsf_output_write) OutputWrite;
    decltype(&::gsf_output_close) OutputClose;
    decltype(&::gsf_outfile_new_child) OutfileNewChild;
    decltype(&::gsf_outfile_msole_new) OutfileMsoleNew;
    decltype(&::gsf_outfile_msole_set_class_id) OutfileMsoleSetClassId;
    decltype(&::g_object_unref) ObjectUnref;
    decltype(&::g_clear_error) ClearError;
    decltype(&::g_type_check_instance_is_a) TypeCheckInstanceIsA;

    // What GSF_IS_INFILE tells: the input is a directory of the file.
    bool IsInfile(GsfInput* input) const {
        return TypeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(input), InfileGetType());
    }
};

// The calls, libgsf initialised, or nullptr when it cannot be opened (not installed, or
// lacking a call): the caller reports the file as unreadable or unwritable.
const TGsfCalls* GsfCalls();

# Writes a header holding each script file as a byte array named after the file, so the program
# hands PowerShell exactly the bytes of the .ps1 (cmake -DOUTPUT=... -DSCRIPTS=a.ps1;b.ps1 -P).
set(_text "// Generated from the .ps1 files of src/directory/scripts: do not edit.\n#pragma once\n\n")
foreach(script ${SCRIPTS})
  get_filename_component(_name ${script} NAME_WE)
  file(READ ${script} _hex HEX)
  string(LENGTH "${_hex}" _length)
  math(EXPR _size "${_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes "${_hex}")
  string(APPEND _text "inline constexpr char ${_name}Bytes[${_size}] = {${_bytes}};\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "${_text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

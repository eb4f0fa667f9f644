# Writes a header that holds a text file as a constant string:
#   static const char <VARIABLE>[] = "...";
# Script mode:
#   cmake -DINPUT=file -DOUTPUT=header -DVARIABLE=name -P EmbedText.cmake
# With -DPREPROCESSOR=<compiler> the text is first preprocessed (-E -P, no comments, no
# system macros) with the definitions in DEFINES and the folders in INCLUDES ("|"-separated).

foreach(_required INPUT OUTPUT VARIABLE)
  if(NOT DEFINED ${_required})
    message(FATAL_ERROR "EmbedText.cmake needs -D${_required}=...")
  endif()
endforeach()

if(DEFINED PREPROCESSOR)
  set(_args -E -P -undef -x c -std=c11)
  string(REPLACE "|" ";" _defines "${DEFINES}")
  foreach(_define IN LISTS _defines)
    list(APPEND _args "-D${_define}")
  endforeach()
  string(REPLACE "|" ";" _includes "${INCLUDES}")
  foreach(_include IN LISTS _includes)
    list(APPEND _args "-I${_include}")
  endforeach()
  execute_process(COMMAND ${PREPROCESSOR} ${_args} ${INPUT}
                  OUTPUT_VARIABLE _text ERROR_VARIABLE _errors RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "Preprocessing ${INPUT} failed:\n${_errors}")
  endif()
else()
  file(READ ${INPUT} _text)
endif()

# One C string literal per line: no length limits of raw literals, and the header stays readable.
string(REPLACE "\\" "\\\\" _text "${_text}")
string(REPLACE "\"" "\\\"" _text "${_text}")
string(REPLACE "\t" "\\t" _text "${_text}")
string(REGEX REPLACE "\n" "\\\\n\"\n    \"" _text "${_text}")
get_filename_component(_name ${INPUT} NAME)
set(_header "// Generated from ${_name} by EmbedText.cmake. Do not edit.\n#pragma once\n\nstatic const char ${VARIABLE}[] =\n    \"${_text}\";\n")

file(WRITE ${OUTPUT} "${_header}")

# cmake -DINPUT=file -DOUTPUT=source.cpp -P EmbedText.cmake: writes a C++ source that defines
# qvesimunits::detail::kBuiltinDefinitions as the file's text.
file(READ ${INPUT} text)
string(FIND "${text}" ")QVESIMUNITS\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's closing delimiter")
endif()
file(WRITE ${OUTPUT} "// Made from ${INPUT} at build time; edit that file instead.\n"
  "namespace qvesimunits::detail {\n"
  "extern const char kBuiltinDefinitions[];\n"
  "const char kBuiltinDefinitions[] = R\"QVESIMUNITS(${text})QVESIMUNITS\";\n"
  "}  // namespace qvesimunits::detail\n")

# Writes OUT: a C++ source holding the text of each file of FILES (paths shown relative to ROOT),
# so that the engine carries its stock shaders and needs no content folder to find them.
set(_body "")
set(_count 0)
foreach(f ${FILES})
  file(READ ${f} _text)
  file(RELATIVE_PATH _rel ${ROOT} ${f})
  string(APPEND _body "    {\"${_rel}\", R\"KALVET_SHADER(${_text})KALVET_SHADER\"},\n")
  math(EXPR _count "${_count} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from content/shaders by cmake/EmbedShaders.cmake; do not edit.
namespace Engine::Internal {
struct EmbeddedFile {
    const char* path;
    const char* text;
};
extern const EmbeddedFile kStockShaders[];
extern const int kStockShaderCount;
const EmbeddedFile kStockShaders[] = {
${_body}};
const int kStockShaderCount = ${_count};
} // namespace Engine::Internal
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)

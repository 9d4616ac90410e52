# Script mode: writes OUTPUT, a C++ file holding the bytes of INPUT as SYMBOL.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated at build time from ${INPUT}; do not edit.\n"
"#include <cstdint>\n"
"extern const std::uint8_t ${SYMBOL}[];\n"
"extern const std::int32_t ${SYMBOL}_size;\n"
"const std::uint8_t ${SYMBOL}[] = {\n  ${bytes}\n};\n"
"const std::int32_t ${SYMBOL}_size = ${size};\n")

# Writes "<FILE>.json": the expansion file's name, length and SHA-256, which a download of it
# must match. cmake -DFILE=<expansion file> -P publish-expansion.cmake
if(NOT DEFINED FILE OR NOT EXISTS "${FILE}")
  message(FATAL_ERROR "publish-expansion: no expansion file \"${FILE}\"")
endif()
file(SIZE "${FILE}" length)
file(SHA256 "${FILE}" sha256)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.json.tmp"
  "{\n  \"file\": \"${name}\",\n  \"length\": ${length},\n  \"sha256\": \"${sha256}\"\n}\n")
file(RENAME "${FILE}.json.tmp" "${FILE}.json")

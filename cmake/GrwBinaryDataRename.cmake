# Run by grw_add_binary_data after `juceaide binarydata` (cmake -DFOLDER=<dir> -P this file).
#
# juceaide names the array holding the k-th file `temp_binary_data_k` and defines each resource's
# pointer under the file's own name in the same namespace. Our files are named after the symbols
# the product uses, which are of that very form (a font namespace holds temp_binary_data_0 to
# _9), so a pointer can collide with an array: the arrays get names of their own.
file(GLOB sources "${FOLDER}/BinaryData*.cpp")
foreach(source IN LISTS sources)
    file(READ "${source}" text)
    string(REGEX REPLACE "static const unsigned char temp_binary_data_([0-9]+)\\[\\]"
                         "static const unsigned char grw_embedded_array_\\1[]" text "${text}")
    string(REGEX REPLACE "= \\(const char\\*\\) temp_binary_data_([0-9]+);"
                         "= (const char*) grw_embedded_array_\\1;" text "${text}")
    file(WRITE "${source}" "${text}")
endforeach()

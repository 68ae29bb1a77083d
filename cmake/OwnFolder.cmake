# pr_own_folder(TARGET FOLDER): TARGET's public include path is a folder of the build tree
# that holds only a link FOLDER -> src/FOLDER. "#include "FOLDER/X.h"" then works in the
# target and in whatever links it, and nowhere else: a library reaches only the folders of
# the libraries it links, so it cannot include a layer above its own.
function(pr_own_folder target folder)
    set(root ${PROJECT_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()

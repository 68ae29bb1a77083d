# cmake -DROOT=DIR -P CheckNoWindowLookups.cmake: fails, naming each line, when a source file
# under ROOT finds a window at run time instead of being handed it: a walk of the top-level
# windows, a cast to reach another window, a test of an objectName, or a static list of
# windows.
set(patterns
    "(topLevelWidgets|topLevelWindows|allWidgets)[ \t]*\\("
    "dynamic_cast[ \t]*<"
    "objectName\\(\\)[ \t]*[!=]="
    "static[ \t]+(QPointer|std::vector<QPointer|QList<QPointer)[ \t]*<?")
string(JOIN "|" regex ${patterns})
file(GLOB_RECURSE files ${ROOT}/*.h ${ROOT}/*.cpp)
set(found "")
foreach(file ${files})
    file(STRINGS ${file} lines REGEX "${regex}")
    foreach(line ${lines})
        file(RELATIVE_PATH name ${ROOT} ${file})
        string(STRIP "${line}" line)
        string(APPEND found "\n  ${name}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "windows found at run time:${found}")
endif()

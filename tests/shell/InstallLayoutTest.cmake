# Installs the build into a fresh prefix and checks what a desktop needs: the desktop entry
# starting the installed updater by its absolute path, and the icon it names.
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<empty folder> -P InstallLayoutTest.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/Dealvane Test")  # a space, as in many home folders
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()

foreach(file UpDate config.xml 1.0.3/pavix share/icons/hicolor/256x256/apps/dealvane.png
             share/applications/dealvane.desktop)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "missing from the installation: ${file}")
  endif()
endforeach()

file(STRINGS "${prefix}/share/applications/dealvane.desktop" lines)
foreach(expected "[Desktop Entry]" "Type=Application" "Name=Dealvane" "Icon=dealvane"
                 "Exec=\"${prefix}/UpDate\"" "Path=${prefix}" "Terminal=false")
  list(FIND lines "${expected}" found)
  if(found LESS 0)
    message(FATAL_ERROR "the desktop entry lacks the line: ${expected}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

# Installation: Velmarrow keeps its application folder as a whole, PREFIX/lib/velmarrow, with
# the two programs, Samples/ and the cursor files beside each other (the program looks for them
# in its own folder). PREFIX/bin holds links to both programs; the launcher and the icon go to
# the desktop's usual places. `make package` wraps the same in a Debian package.

set(VM_INSTALL_APP_DIR lib/velmarrow)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The application folder.
install(TARGETS velmarrow jpeg2swf RUNTIME DESTINATION ${VM_INSTALL_APP_DIR})
install(DIRECTORY ${VM_APP_DIR}/Samples DESTINATION ${VM_INSTALL_APP_DIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${VM_APP_DIR}/HAND-M.CUR ${VM_APP_DIR}/drag.ico DESTINATION ${VM_INSTALL_APP_DIR})
# The skin x/o.cjs is no part of the tree: one that was put into the build's application folder
# goes with it.
install(DIRECTORY ${VM_APP_DIR}/x DESTINATION ${VM_INSTALL_APP_DIR} OPTIONAL)

# PREFIX/bin/velmarrow and PREFIX/bin/jpeg2swf: relative links into the application folder,
# made in the build tree and installed as links, so they hold under any prefix and DESTDIR.
set(VM_LINK_DIR ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${VM_LINK_DIR})
foreach(program velmarrow jpeg2swf)
    file(CREATE_LINK ../${VM_INSTALL_APP_DIR}/${program} ${VM_LINK_DIR}/${program} SYMBOLIC)
    install(FILES ${VM_LINK_DIR}/${program} DESTINATION bin)
endforeach()

# Launcher: the desktop's menu and "Open with" for JPEG images.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmarrow.desktop DESTINATION share/applications)

# The application icon in the hicolor theme, one file per square size found among
# resources/icons/velmarrow*.png (the size is read from the PNG header).
file(GLOB VM_ICONS ${PROJECT_SOURCE_DIR}/resources/icons/velmarrow*.png)
set(VM_ICON_SIZES)
foreach(icon ${VM_ICONS})
    file(READ ${icon} header OFFSET 16 LIMIT 8 HEX)
    string(LENGTH "${header}" header_length)
    if(NOT header_length EQUAL 16)
        continue()
    endif()
    string(SUBSTRING "${header}" 0 8 width_hex)
    string(SUBSTRING "${header}" 8 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT width EQUAL height OR width IN_LIST VM_ICON_SIZES)
        continue()
    endif()
    list(APPEND VM_ICON_SIZES ${width})
    install(FILES ${icon} DESTINATION share/icons/hicolor/${width}x${width}/apps
            RENAME velmarrow.png)
endforeach()

# Manual pages, the software-centre entry and the documents. Manual pages and the change log
# are compressed as Debian wants them: gzip -9, no name or time stamp inside.
find_program(VM_GZIP gzip REQUIRED)
set(VM_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
set(VM_COMPRESSED)
foreach(source packaging/man/velmarrow.1 packaging/man/jpeg2swf.1 packaging/changelog)
    get_filename_component(name ${source} NAME)
    set(out ${VM_DOC_BUILD_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VM_DOC_BUILD_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${VM_DOC_BUILD_DIR}/${name}
        COMMAND ${VM_GZIP} -9nf ${VM_DOC_BUILD_DIR}/${name}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        VERBATIM)
    list(APPEND VM_COMPRESSED ${out})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${VM_COMPRESSED})
install(FILES ${VM_DOC_BUILD_DIR}/velmarrow.1.gz ${VM_DOC_BUILD_DIR}/jpeg2swf.1.gz
        DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/example.marrowind.velmarrow.metainfo.xml
        DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/jpeg2swf.md
              ${PROJECT_SOURCE_DIR}/packaging/copyright ${VM_DOC_BUILD_DIR}/changelog.gz
        DESTINATION share/doc/velmarrow)

# Debian package (`make package`): installs under /usr; its dependencies are the Debian
# packages of the libraries the programs link (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmarrow)
set(CPACK_PACKAGE_VENDOR "Marrowind")
if(VM_SUPPORT_EMAIL)
  set(CPACK_PACKAGE_CONTACT "Team Marrowind <${VM_SUPPORT_EMAIL}>")
else()
  set(CPACK_PACKAGE_CONTACT "Team Marrowind <support@marrowind.example>")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns JPEG images into Flash movies (SWF)")
# The long description, one line each as the control file shows it: a blank goes in front of
# every line, so none may be longer than 79 characters here (lintian's limit is 80).
set(CPACK_PACKAGE_DESCRIPTION
    "Velmarrow gathers JPEG images in a list and turns them into Flash movies:\n\
all images into one animated movie, or one movie per image. It comes with its\n\
own converter, jpeg2swf, which also works on its own from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(VM_HOME_PAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VM_HOME_PAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for Arial; Liberation Sans has its metrics.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
include(CPack)

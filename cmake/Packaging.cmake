# Install rules and packages.
#
#   cmake --install build                  the user's own folders: ~/.vst3, ~/.lv2, ~/.local/bin
#   cmake --install build --prefix /usr    system-wide: /usr/lib/vst3, /usr/lib/lv2, /usr/bin
#   cd build && cpack -G DEB               halcyra_<version>_amd64.deb (system-wide layout)
#   cd build && cpack -G TGZ               the same tree as a .tar.gz
#
# A prefix that ends in "/.local" is a user's own: hosts look for plug-ins beside it, in ~/.vst3
# and ~/.lv2, not under it. Any other prefix gets the system layout under it. The choice is made
# when installing, so --prefix and CPack's staging prefix both work.

include(GNUInstallDirs)

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME} AND NOT APPLE)
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix (a .local prefix installs plug-ins into ~/.vst3 and ~/.lv2)" FORCE)
endif()

set(halcyra_plugin_dirs_code [[
    if(CMAKE_INSTALL_PREFIX MATCHES "/\\.local/?$")
        get_filename_component(_halcyra_home "${CMAKE_INSTALL_PREFIX}" DIRECTORY)
        set(HALCYRA_VST3_DIR "${_halcyra_home}/.vst3")
        set(HALCYRA_LV2_DIR "${_halcyra_home}/.lv2")
    else()
        set(HALCYRA_VST3_DIR "${CMAKE_INSTALL_PREFIX}/lib/vst3")
        set(HALCYRA_LV2_DIR "${CMAKE_INSTALL_PREFIX}/lib/lv2")
    endif()
]])

if(NOT APPLE)
    install(CODE "${halcyra_plugin_dirs_code}" COMPONENT plugins)
    # A bundle is a folder; an upgrade must not leave the previous build's files inside it.
    install(CODE [[
        file(REMOVE_RECURSE "$ENV{DESTDIR}${HALCYRA_VST3_DIR}/Halcyra.vst3" "$ENV{DESTDIR}${HALCYRA_LV2_DIR}/Halcyra.lv2")
    ]] COMPONENT plugins)
    install(CODE "file(INSTALL DESTINATION \"\${HALCYRA_VST3_DIR}\" TYPE DIRECTORY USE_SOURCE_PERMISSIONS
                       FILES \"$<GENEX_EVAL:$<TARGET_PROPERTY:Halcyra_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\")" COMPONENT plugins)
    install(CODE "file(INSTALL DESTINATION \"\${HALCYRA_LV2_DIR}\" TYPE DIRECTORY USE_SOURCE_PERMISSIONS
                       FILES \"$<TARGET_FILE_DIR:Halcyra_LV2>\")" COMPONENT plugins)

    install(PROGRAMS "$<TARGET_FILE:Halcyra_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME halcyra COMPONENT plugins)
    install(TARGETS halcyra-render halcyra-motion RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT plugins)
    install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/halcyra.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT plugins)
    install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE" "${CMAKE_CURRENT_SOURCE_DIR}/docs/THIRD-PARTY.md"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/halcyra" COMPONENT plugins)
endif()

set(CPACK_PACKAGE_NAME "halcyra")
set(CPACK_PACKAGE_VENDOR "Marrowfen")
set(CPACK_PACKAGE_CONTACT "Marrowfen <halcyra@marrowfen.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Polyphonic pad synthesizer played from MIDI and by hand motion (VST3, LV2, Standalone)")
set(CPACK_PACKAGE_DESCRIPTION "Halcyra is a polyphonic pad synthesizer: a twelve-partial additive core with
two waveform oscillators, a sub, FM, ring modulation and sync, a morphing filter and a tape stage,
an arpeggiator, a mirror note transform and mono legato. A hand-tracking program can play it over
UDP. This package holds the VST3 and LV2 plug-ins, the standalone program and the command-line
renderer, the motion tool and halcyra-hands, a webcam hand tracker that plays it.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "halcyra-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # halcyra_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds what the binaries link; JUCE opens the X11 libraries at run time, and JACK
# when the Standalone is switched to it.
# halcyra-hands runs on Node.js and opens its page in the user's browser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2, nodejs (>= 18)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0, fonts-dejavu-core, chromium | firefox-esr | www-browser, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ardour | lv2-host")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://marrowfen.example")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

# What `cmake --install` puts under its prefix: the header, the shared library
# with its soname, a pkg-config file, a CMake package giving the target
# VornProxyApi::VornProxyApi, and the vornctl and vorn-devserver executables.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VornProxyApi)

install(TARGETS VornProxyApi EXPORT VornProxyApiTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/VornProxyApi.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The executables find the library beside them, relative to their own place,
# so an installed tree works wherever the prefix is (Windows finds the DLL in
# bin without help).
foreach(tool vornctl vorn-devserver)
  if(TARGET ${tool})
    if(NOT WIN32)
      file(RELATIVE_PATH lib_from_bin /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR})
      set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
    endif()
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(EXPORT VornProxyApiTargets NAMESPACE VornProxyApi:: DESTINATION ${VORN_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VornProxyApiConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VornProxyApiConfig.cmake
                              INSTALL_DESTINATION ${VORN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VornProxyApiConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VornProxyApiConfig.cmake
              ${PROJECT_BINARY_DIR}/VornProxyApiConfigVersion.cmake
        DESTINATION ${VORN_CMAKE_DIR})

# The pkg-config file is finished at install time, when the prefix is known
# (`cmake --install --prefix` may pick another than the one configured).
set(VORN_PC_PREFIX "@VORN_PC_PREFIX@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/VornProxyApi.pc.in
               ${PROJECT_BINARY_DIR}/VornProxyApi.pc.in @ONLY)
install(CODE "
  set(VORN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(${PROJECT_BINARY_DIR}/VornProxyApi.pc.in
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/VornProxyApi.pc\"
                 @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/VornProxyApi.pc\")
")

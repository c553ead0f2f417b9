# The web page's test, only with -DDEMOPLAYER_WEB=ON: it installs emscripten and builds the web
# libraries (web/build-deps.sh, tens of minutes the first time), builds and packages the page,
# captures glasswake natively and compares fixed-clock frames in headless Chromium.
add_test(NAME WebPageFrames
  COMMAND ${CMAKE_SOURCE_DIR}/web/test/frames-test.sh $<TARGET_FILE:demoplayer> ${CMAKE_BINARY_DIR}/web)
set_tests_properties(WebPageFrames PROPERTIES LABELS "slow;web" TIMEOUT 5400)

# The GL front layer's primitive assembly and shader rewriting, tested natively.
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(test_web_front ${CMAKE_SOURCE_DIR}/web/test/FrontAssemblyTest.cpp
  ${CMAKE_SOURCE_DIR}/web/test/FrontShadersTest.cpp
  ${CMAKE_SOURCE_DIR}/source/web/gl/FrontState.cpp ${CMAKE_SOURCE_DIR}/source/web/gl/FrontShaders.cpp)
target_include_directories(test_web_front PRIVATE ${CMAKE_SOURCE_DIR}/source)
target_link_libraries(test_web_front PRIVATE OpenGL::GL GTest::gtest GTest::gtest_main)
gtest_discover_tests(test_web_front PROPERTIES LABELS "unit;web")

# The web page's tests, only with -DDEMOPLAYER_WEB=ON. WebPagePrepare installs emscripten and
# Chromium, builds the web libraries (web/build-deps.sh, once per build folder), the player and
# the page, and captures glasswake natively; the others drive the page in headless Chromium. They
# run one at a time: the live run measures the page's clock against its audio.
set(web_build ${CMAKE_BINARY_DIR}/web)
# Both the page and the native capture render at this rate, every frame up to the last time.
set(web_fps 20)
# Ten demo times across glasswake's scenes, so that each effect type is drawn in at least one of
# them (web/STATUS.md lists which where). The threshold is the largest mean absolute difference of
# a page frame from the native one, over RGB from 0 to 255: 6 in general; 12 where wireframe
# models fill much of the frame (WebGL draws their lines 1 pixel wide, not 2; web/STATUS.md has
# each frame's figure).
set(web_times 2500,12500,15000,21000,26000,34000:12,44500,50000,65000,72000)
set(web_threshold 6)

add_test(NAME WebPagePrepare
  COMMAND ${CMAKE_SOURCE_DIR}/web/test/prepare.sh $<TARGET_FILE:demoplayer> ${web_build} ${web_fps})
set_tests_properties(WebPagePrepare PROPERTIES FIXTURES_SETUP web_page TIMEOUT 3600)

function(web_page_test name)
  add_test(NAME ${name} COMMAND ${ARGN} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/web/test)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED web_page RUN_SERIAL TRUE TIMEOUT 1200)
endfunction()
web_page_test(WebFrontSmoke node front-smoke.mjs ${web_build}/player)
web_page_test(WebPageFrames node compare-frames.mjs ${web_build}/page ${web_build}/native-capture-${web_fps}
  ${web_fps} ${web_times} ${web_threshold} ${web_build}/page-frames)
web_page_test(WebPageLive node live.mjs ${web_build}/page 20)
web_page_test(WebPageBroken ${CMAKE_SOURCE_DIR}/web/test/broken-test.sh ${web_build})
set_tests_properties(WebPagePrepare WebFrontSmoke WebPageFrames WebPageLive WebPageBroken
  PROPERTIES LABELS "slow;web")

# The GL front layer's primitive assembly and shader rewriting, tested natively.
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(test_web_front ${CMAKE_SOURCE_DIR}/web/test/FrontAssemblyTest.cpp
  ${CMAKE_SOURCE_DIR}/web/test/FrontShadersTest.cpp
  ${CMAKE_SOURCE_DIR}/source/web/gl/FrontState.cpp ${CMAKE_SOURCE_DIR}/source/web/gl/FrontShaders.cpp)
target_include_directories(test_web_front PRIVATE ${CMAKE_SOURCE_DIR}/source)
target_link_libraries(test_web_front PRIVATE OpenGL::GL GTest::gtest GTest::gtest_main)
gtest_discover_tests(test_web_front PROPERTIES LABELS "unit;web")

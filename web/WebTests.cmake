# The web page's test, only with -DDEMOPLAYER_WEB=ON: it installs emscripten and builds the web
# libraries (web/build-deps.sh, tens of minutes the first time), builds and packages the page,
# captures glasswake natively and compares fixed-clock frames in headless Chromium.
add_test(NAME WebPageFrames
  COMMAND ${CMAKE_SOURCE_DIR}/web/test/frames-test.sh $<TARGET_FILE:demoplayer> ${CMAKE_BINARY_DIR}/web)
set_tests_properties(WebPageFrames PROPERTIES LABELS "slow;web" TIMEOUT 5400)

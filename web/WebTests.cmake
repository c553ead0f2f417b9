# The web page's tests, only with -DDEMOPLAYER_WEB=ON. WebPagePrepare installs emscripten and
# Chromium, builds the web libraries (web/build-deps.sh, once per build folder), the player and
# the page, and captures glasswake natively; the others drive the page in headless Chromium. They
# run one at a time: the live run measures the page's clock against its audio.
set(web_build ${CMAKE_BINARY_DIR}/web)
# Both the page and the native capture render at this rate, every frame up to the last time.
set(web_fps 20)
# Ten demo times across glasswake's scenes, so that each effect type is drawn in at least one of
# them (web/STATUS.md lists which where). Every frame is held to the same two limits: a mean
# absolute difference from the native frame of at most 1.0 over RGB from 0 to 255, and at most
# 0.5 % of its pixels off by more than 24 in a channel (web/STATUS.md has each frame's figures).
set(web_times 2500,12500,15000,21000,26000,34000,44500,50000,65000,72000)
set(web_mean_limit 1.0)
set(web_off_level 24)
set(web_off_percent_limit 0.5)

add_test(NAME WebPagePrepare
  COMMAND ${CMAKE_SOURCE_DIR}/web/test/prepare.sh $<TARGET_FILE:demoplayer> ${web_build} ${web_fps})
set_tests_properties(WebPagePrepare PROPERTIES FIXTURES_SETUP web_page TIMEOUT 3600)

function(web_page_test name)
  add_test(NAME ${name} COMMAND ${ARGN} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/web/test)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED web_page RUN_SERIAL TRUE TIMEOUT 1200)
endfunction()
web_page_test(WebPageFrames node compare-frames.mjs ${web_build}/page ${web_build}/native-capture-${web_fps}
  ${web_fps} ${web_times} ${web_mean_limit} ${web_off_level} ${web_off_percent_limit} ${web_build}/page-frames)
web_page_test(WebPageLive node live.mjs ${web_build}/page 20)
web_page_test(WebPageBroken ${CMAKE_SOURCE_DIR}/web/test/broken-test.sh ${web_build})
# A lost WebGL context, an error escaping into the page and the runtime's abort, mid-demo.
web_page_test(WebPageFaults node faults.mjs ${web_build}/page)
# Pixelize meshes of 100 x 100 and 256 x 256 blocks play.
web_page_test(WebPagePixelize ${CMAKE_SOURCE_DIR}/web/test/pixelize-test.sh ${web_build})
set_tests_properties(WebPagePrepare WebPageFrames WebPageLive WebPageBroken WebPageFaults WebPagePixelize
  PROPERTIES LABELS "slow;web")

# The two figures every compared frame is held to, checked on made-up frames (node alone).
add_test(NAME WebFrameDifference COMMAND node --test frame-difference.test.mjs
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/web/test)
set_tests_properties(WebFrameDifference PROPERTIES LABELS "unit;web")

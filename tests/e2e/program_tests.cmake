# The real program under Xvfb, driven by xdotool, against loopback servers.
find_program(PYTHON3 python3 REQUIRED)
foreach(suite startup commands browser site_zoom leaving print category_list)
  add_test(NAME e2e_${suite}
    COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_${suite}.py)
  set_tests_properties(e2e_${suite} PROPERTIES
    ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;TM_SKINPACK=$<TARGET_FILE:skinpack>;TM_CAT_TXT=${CMAKE_SOURCE_DIR}/resources/app/cat.txt;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
    LABELS e2e TIMEOUT 300)
endforeach()
# It tells "no wait" from "a 5 s wait": alone on the machine, a busy build cannot blur the two.
set_tests_properties(e2e_startup PROPERTIES RUN_SERIAL TRUE)
# Pop-ups and a long-name question, bare and under openbox, at a desktop scale of 1 and of 2.
foreach(config BareScale1 OpenboxScale1 BareScale2 OpenboxScale2)
  add_test(NAME e2e_popups_${config} COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_popups.py ${config})
  set_tests_properties(e2e_popups_${config} PROPERTIES
    ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
    LABELS e2e TIMEOUT 300)
endforeach()
# The window chrome with a skin made for the test, on displays of its own.
add_test(NAME e2e_chrome COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_chrome.py)
set_tests_properties(e2e_chrome PROPERTIES
  ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;TM_SKINPACK=$<TARGET_FILE:skinpack>;TM_E2E_HANG_REPORT=570;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
  LABELS e2e TIMEOUT 600)
# A suite whose case classes each run as a test of their own, side by side: NAME_CONFIG runs
# SCRIPT CONFIG for each CONFIG that follows.
function(tm_e2e_case_tests name script)
  foreach(config ${ARGN})
    add_test(NAME ${name}_${config} COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${config})
    set_tests_properties(${name}_${config} PROPERTIES
      ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;TM_SKINPACK=$<TARGET_FILE:skinpack>;TM_TOP_DOCK=$<TARGET_FILE:top_dock>;TM_E2E_HANG_REPORT=570;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
      LABELS e2e TIMEOUT 600)
  endforeach()
endfunction()
# The chrome below a panel that holds a top strut, under mutter, under openbox and with no window
# manager, at a desktop scale of 1 and of 2, and under mutter with no panel.
tm_e2e_case_tests(e2e_chrome_states test_chrome_states.py MutterScale1 MutterScale2 MutterNoDockScale1 OpenboxScale1
                  BareScale1)
# The window's bounds (a size far beyond the screen, a page's full screen), bare (at a desktop scale of
# 1 and of 2), under openbox and under mutter.
tm_e2e_case_tests(e2e_window_bounds test_window_bounds.py Openbox Mutter Bare BareScale2)
# The default skin, the toolbar and the icon from their pictures at twice the density, at GDK_SCALE=2.
add_test(NAME e2e_sharp COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_sharp.py)
set_tests_properties(e2e_sharp PROPERTIES
  ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;TM_SKINPACK=$<TARGET_FILE:skinpack>;TM_TOOLBAR=${CMAKE_SOURCE_DIR}/resources/app/toolbar.png;TM_ICON=${CMAKE_SOURCE_DIR}/resources/app/icons/icon-32.png;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
  LABELS e2e TIMEOUT 300)
# The downloads list, stopping a download and what a download leaves when the program ends, with
# a file manager and a notification service of the test's own.
add_test(NAME e2e_downloads COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_downloads.py)
set_tests_properties(e2e_downloads PROPERTIES
  ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;TM_FAKE_SERVICES=$<TARGET_FILE:fake_desktop_services>;TM_E2E_HANG_REPORT=570;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
  LABELS e2e TIMEOUT 600)
# The installed copy, and one copy per user; each start with XDG folders and a session bus of its own.
add_test(NAME e2e_install COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_install.py)
add_test(NAME e2e_single_instance COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_single_instance.py)
set_tests_properties(e2e_install e2e_single_instance PROPERTIES
  ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;TM_BUILD_DIR=${CMAKE_BINARY_DIR};TM_VERSION=${PROJECT_VERSION};TM_APP_ID=${TM_APP_ID};PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
  LABELS e2e TIMEOUT 300)
# The program as an ordinary user (as root, the test user of scripts/install-deps.sh), with WebKit's sandbox on.
add_test(NAME e2e_ordinary_user COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_ordinary_user.py)
set_tests_properties(e2e_ordinary_user PROPERTIES
  ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
  LABELS e2e TIMEOUT 300)
# The program's process-wide settings, made while it has one thread, and its launch id on the window.
add_test(NAME e2e_process_settings COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_process_settings.py)
set_tests_properties(e2e_process_settings PROPERTIES
  ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;TM_WRITE_LOG_SHIM=$<TARGET_FILE:env_write_log>;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
  LABELS e2e TIMEOUT 300)
# The program's modules built again with one more member in StartUp, so of another layout, in a
# folder of their own under their own names: the launcher's start refuses them.
foreach(module tmall-desktop-http tmall-desktop-window)
  get_target_property(sources ${module} SOURCES)
  get_target_property(folder ${module} SOURCE_DIR)
  get_target_property(libraries ${module} LINK_LIBRARIES)
  list(TRANSFORM sources PREPEND ${folder}/)
  tm_program_module(${module}-other-layout ${sources})
  target_link_libraries(${module}-other-layout PRIVATE ${libraries})
  target_compile_definitions(${module}-other-layout PRIVATE TM_START_UP_OTHER_LAYOUT)
  set_target_properties(${module}-other-layout PROPERTIES OUTPUT_NAME ${module}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/other-layout)
endforeach()
add_test(NAME e2e_module_identity COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_module_identity.py)
set_tests_properties(e2e_module_identity PROPERTIES
  ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;TM_OTHER_LAYOUT=${CMAKE_CURRENT_BINARY_DIR}/other-layout;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
  LABELS e2e TIMEOUT 300)
# The program as assistive technology sees it, on an accessibility bus of the test's own.
add_test(NAME e2e_accessibility COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/test_accessibility.py)
set_tests_properties(e2e_accessibility PROPERTIES
  ENVIRONMENT "TM_EXE=$<TARGET_FILE:tmall-desktop>;TM_SKINPACK=$<TARGET_FILE:skinpack>;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1"
  LABELS e2e TIMEOUT 600)

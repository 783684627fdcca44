# The real program under Xvfb, driven by xdotool, against loopback servers.
find_program(PYTHON3 python3 REQUIRED)
# NAME runs the Python suite SCRIPT (with ARGS) against the built program, with ENV besides, in at
# most TIMEOUT seconds.
function(tm_e2e_python_test name script timeout)
  cmake_parse_arguments(PARSE_ARGV 3 E "" "" "ARGS;ENV")
  add_test(NAME ${name} COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${E_ARGS})
  set(environment "TM_EXE=$<TARGET_FILE:tmall-desktop>" ${E_ENV} "PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR}"
      "PYTHONDONTWRITEBYTECODE=1")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" LABELS e2e TIMEOUT ${timeout})
endfunction()
set(TM_SKINPACK_ENV "TM_SKINPACK=$<TARGET_FILE:skinpack>")
foreach(suite startup commands browser site_zoom leaving print category_list)
  tm_e2e_python_test(e2e_${suite} test_${suite}.py 300
    ENV ${TM_SKINPACK_ENV} "TM_CAT_TXT=${CMAKE_SOURCE_DIR}/resources/app/cat.txt")
endforeach()
# It tells "no wait" from "a 5 s wait": alone on the machine, a busy build cannot blur the two.
set_tests_properties(e2e_startup PROPERTIES RUN_SERIAL TRUE)
# Pop-ups and a long-name question, bare and under openbox, at a desktop scale of 1 and of 2.
foreach(config BareScale1 OpenboxScale1 BareScale2 OpenboxScale2)
  tm_e2e_python_test(e2e_popups_${config} test_popups.py 300 ARGS ${config})
endforeach()
# The window chrome with a skin made for the test, on displays of its own.
tm_e2e_python_test(e2e_chrome test_chrome.py 600 ENV ${TM_SKINPACK_ENV} "TM_E2E_HANG_REPORT=570")
# A suite whose case classes each run as a test of their own, side by side: NAME_CONFIG runs
# SCRIPT CONFIG for each CONFIG that follows.
function(tm_e2e_case_tests name script)
  foreach(config ${ARGN})
    tm_e2e_python_test(${name}_${config} ${script} 600 ARGS ${config}
      ENV ${TM_SKINPACK_ENV} "TM_TOP_DOCK=$<TARGET_FILE:top_dock>" "TM_E2E_HANG_REPORT=570")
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
tm_e2e_python_test(e2e_sharp test_sharp.py 300
  ENV ${TM_SKINPACK_ENV} "TM_TOOLBAR=${CMAKE_SOURCE_DIR}/resources/app/toolbar.png"
      "TM_ICON=${CMAKE_SOURCE_DIR}/resources/app/icons/icon-32.png")
# The downloads list, stopping a download and what a download leaves when the program ends, with
# a file manager and a notification service of the test's own.
tm_e2e_python_test(e2e_downloads test_downloads.py 600
  ENV "TM_FAKE_SERVICES=$<TARGET_FILE:fake_desktop_services>" "TM_E2E_HANG_REPORT=570")
# The installed copy, and one copy per user; each start with XDG folders and a session bus of its own.
foreach(suite install single_instance)
  tm_e2e_python_test(e2e_${suite} test_${suite}.py 300
    ENV "TM_BUILD_DIR=${CMAKE_BINARY_DIR}" "TM_VERSION=${PROJECT_VERSION}" "TM_APP_ID=${TM_APP_ID}")
endforeach()
# The program as an ordinary user (as root, the test user of scripts/install-deps.sh), with WebKit's sandbox on.
tm_e2e_python_test(e2e_ordinary_user test_ordinary_user.py 300)
# The program's process-wide settings, made while it has one thread, and its launch id on the window.
tm_e2e_python_test(e2e_process_settings test_process_settings.py 300
  ENV "TM_WRITE_LOG_SHIM=$<TARGET_FILE:env_write_log>")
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
tm_e2e_python_test(e2e_module_identity test_module_identity.py 300
  ENV "TM_OTHER_LAYOUT=${CMAKE_CURRENT_BINARY_DIR}/other-layout")
# The program as assistive technology sees it, on an accessibility bus of the test's own.
tm_e2e_python_test(e2e_accessibility test_accessibility.py 600 ENV ${TM_SKINPACK_ENV})

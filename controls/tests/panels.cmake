# The status bar, table bar, pop view, dialog base and memory picture: windows on the test
# desktop, their notices, pixels and threads.
if(TARGET controls_tests)
  orv_test_group(controls_tests panels "StatusBar*:TableBar*:PopView*:VexloDialog*:MsgBoxDlg*:MemoryPicture*")
endif()

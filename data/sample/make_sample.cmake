# Writes the sample database by running the program through its driver:
#   cmake -DDRIVER=... -DSCRIPT=... -DWORK=... -DTARGET_DIR=... -P make_sample.cmake
# The run gets a private home and runtime folder under WORK, so it neither
# reads nor changes the settings of whoever builds. The database and the
# files the program keeps beside it land in TARGET_DIR.
foreach(var DRIVER SCRIPT WORK TARGET_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_sample.cmake needs -D${var}=...")
  endif()
endforeach()

set(name "Zentavo Sample Database")
set(home ${WORK}/home)
file(REMOVE_RECURSE ${WORK})
foreach(sub run config data out)
  file(MAKE_DIRECTORY ${home}/${sub})
  file(CHMOD ${home}/${sub} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
# No question at the end of the run.
file(WRITE ${home}/ZentavoSettings.ini "[App]\nConfirmZentvExit=0\n")

# One run of the driver on Script (its text), logged as WORK/Name.log; a
# failed step fails the build.
function(run_driver name script)
  file(WRITE ${WORK}/${name}.drive "${script}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ZENTAVO_HOME=${home} XDG_RUNTIME_DIR=${home}/run XDG_CONFIG_HOME=${home}/config
            XDG_DATA_HOME=${home}/data QT_QPA_PLATFORM=offscreen ${DRIVER} ${WORK}/${name}.drive -nosplash
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 300)
  file(WRITE ${WORK}/${name}.log "${output}")
  # Every step must have done what it says: no failed command, no message
  # box (a refused save asks or warns), no editor left unsaved. The messages
  # expected are the index build's question, the vault's offer to set a
  # password (declined), its password dialog and the word that the password
  # was set.
  set(checked "${output}")
  foreach(expected "This will build the Full Search Index" "You have not set a password for your Vault section"
                   "New Vault password was set successfully")
    string(REGEX REPLACE "DIALOG: [^\n]*[|]${expected}[^\n]*" "" checked "${checked}")
  endforeach()
  string(REGEX REPLACE "PASSWORD DIALOG: [^\n]*Assign or Change Vault Password[^\n]*" "" checked "${checked}")
  if(NOT result EQUAL 0 OR checked MATCHES "ERROR: |DIALOG: |not-saved|EXIT")
    message(FATAL_ERROR "The sample database run ${name} failed (${result}); its output is in ${WORK}/${name}.log:\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

set(database "${home}/out/${name}")
get_filename_component(source ${SCRIPT} DIRECTORY)
file(READ ${SCRIPT} script)
string(REPLACE "@SAMPLE@" "${database}" script "${script}")
string(REPLACE "@SOURCE@" "${source}" script "${script}")
# The script ends with the full-text index over all of it, so the sample's
# search finds its words.
run_driver(fill "${script}")
if(NOT output MATCHES "INDEX words=[1-9]")
  message(FATAL_ERROR "The sample database's index stayed empty; see ${WORK}/fill.log")
endif()

file(MAKE_DIRECTORY ${TARGET_DIR})
# The reports the script made, as the sample's own report settings.
set(reports "${home}/Data Files/Reports/ReportSettings.ztr")
if(NOT EXISTS "${reports}")
  message(FATAL_ERROR "The sample run wrote no report settings; see ${WORK}/fill.log")
endif()
file(COPY_FILE "${reports}" "${TARGET_DIR}/${name}.ztr")
file(CHMOD "${TARGET_DIR}/${name}.ztr" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(ext zt3 zt3si)
  set(made "${home}/out/${name}.${ext}")
  if(NOT EXISTS "${made}")
    message(FATAL_ERROR "The sample run wrote no ${name}.${ext}")
  endif()
  file(COPY_FILE "${made}" "${TARGET_DIR}/${name}.${ext}")
  file(CHMOD "${TARGET_DIR}/${name}.${ext}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(REMOVE_RECURSE ${home})

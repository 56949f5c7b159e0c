# The date the programs give as their build's (the watcher's start-up line): the
# date of the commit they are built from, so that the same sources make the same
# programs, byte for byte. SOURCE_DATE_EPOCH in the environment wins; otherwise the
# checked-out commit's date, and the configuration is made again when another
# commit is checked out; a tree without git history takes the time of configuring.
# Sets SENTREL_SOURCE_DATE_EPOCH (empty for the last case), SENTREL_BUILD_DATE
# ("Jul 17 2003", the day blank-padded) and SENTREL_BUILD_TIME ("12:08:18"), in UTC.
set(SENTREL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(SENTREL_SOURCE_DATE_EPOCH STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE git_status
      OUTPUT_VARIABLE git_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_status EQUAL 0 AND git_date MATCHES "^[0-9]+$")
      set(SENTREL_SOURCE_DATE_EPOCH ${git_date})
      # A commit or a checkout moves HEAD and writes its log.
      foreach(file HEAD logs/HEAD)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path ${file}
          WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_file
          OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(EXISTS "${git_file}")
          set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_file}")
        endif()
      endforeach()
    endif()
  endif()
endif()

# string(TIMESTAMP) reads SOURCE_DATE_EPOCH from the environment.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${SENTREL_SOURCE_DATE_EPOCH}")
string(TIMESTAMP SENTREL_BUILD_DATE "%b %d %Y" UTC)
string(TIMESTAMP SENTREL_BUILD_TIME "%H:%M:%S" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
# The day as the compiler's own build date gives it: blank-padded, "Jul  7 2003".
string(REGEX REPLACE "^([A-Za-z]+) 0" "\\1  " SENTREL_BUILD_DATE "${SENTREL_BUILD_DATE}")

# Runs zidi-run over every NAME.js of SCRIPT_DIR and compares with the files beside it:
#   NAME.expected        standard output (required)
#   NAME.expected-error  standard error; when present the run must fail, else it must succeed
#   NAME.expected-report standard error of a run that succeeds (reports of API calls)
#   NAME.args            extra command-line arguments (optional, one line)
# Usage: cmake -DRUNNER=path/to/zidi-run -DSCRIPT_DIR=dir -P CompareOutputs.cmake

file(GLOB scripts RELATIVE "${SCRIPT_DIR}" "${SCRIPT_DIR}/*.js")
list(SORT scripts)
set(failures 0)

foreach(script IN LISTS scripts)
    string(REGEX REPLACE "\\.js$" "" name "${script}")

    set(extra_args "")
    if(EXISTS "${SCRIPT_DIR}/${name}.args")
        file(STRINGS "${SCRIPT_DIR}/${name}.args" args_line LIMIT_COUNT 1)
        separate_arguments(extra_args UNIX_COMMAND "${args_line}")
    endif()

    execute_process(COMMAND "${RUNNER}" "${script}" ${extra_args}
                    WORKING_DIRECTORY "${SCRIPT_DIR}"
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
                    TIMEOUT 60)

    # Debug builds of JUCE announce their version on standard error at start-up and report their
    # assertions there; release builds do neither, so neither is compared.
    string(REGEX REPLACE "^JUCE v[0-9.]+\n" "" err "${err}")
    string(REGEX REPLACE "JUCE Assertion failure in [^\n]*\n" "" err "${err}")

    # Paths below the script folder read the same on every machine.
    string(REPLACE "${SCRIPT_DIR}" "$DIR" out "${out}")
    string(REPLACE "${SCRIPT_DIR}" "$DIR" err "${err}")

    file(READ "${SCRIPT_DIR}/${name}.expected" expected_out)
    set(expected_err "")
    set(expect_failure FALSE)
    if(EXISTS "${SCRIPT_DIR}/${name}.expected-error")
        file(READ "${SCRIPT_DIR}/${name}.expected-error" expected_err)
        set(expect_failure TRUE)
    elseif(EXISTS "${SCRIPT_DIR}/${name}.expected-report")
        file(READ "${SCRIPT_DIR}/${name}.expected-report" expected_err)
    endif()

    set(problem "")
    if(NOT out STREQUAL expected_out)
        string(APPEND problem "\n  stdout:\n${out}\n  expected:\n${expected_out}")
    endif()
    if(NOT err STREQUAL expected_err)
        string(APPEND problem "\n  stderr:\n${err}\n  expected:\n${expected_err}")
    endif()
    if(expect_failure AND rc EQUAL 0)
        string(APPEND problem "\n  exit code 0, expected a failure")
    elseif(NOT expect_failure AND NOT rc EQUAL 0)
        string(APPEND problem "\n  exit code ${rc}, expected 0")
    endif()

    if(problem)
        message("FAIL ${name}${problem}")
        math(EXPR failures "${failures} + 1")
    else()
        message("ok   ${name}")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} script(s) differ from their expected output")
endif()

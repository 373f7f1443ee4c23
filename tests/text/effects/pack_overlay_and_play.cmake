# Copies the sample SOURCE into WORK with the files of OVERLAY over it and LUA_MAIN_FILE as its
# LuaMain.lua, packs it with PACK and plays it headless with PLAYER at SIZE for FRAMES frames with
# the timed input INPUT, leaving a screenshot at SHOT; the output must contain EXPECT.
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/ DESTINATION ${WORK}/src)
file(COPY ${OVERLAY}/ DESTINATION ${WORK}/src)
file(COPY_FILE ${LUA_MAIN_FILE} ${WORK}/src/assets/lua/LuaMain.lua)
execute_process(COMMAND ${PACK} ${WORK}/src ${WORK}/app RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "packing failed (${code}): ${err}")
endif()
execute_process(COMMAND ${PLAYER} ${WORK}/app --headless --size ${SIZE} --frames ${FRAMES} --step 0.016
                        --data ${WORK}/data --input ${INPUT} --screenshot ${SHOT}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the player ended with ${code}: ${out}${err}")
endif()
string(FIND "${out}${err}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "expected '${EXPECT}' in:\n${out}${err}")
endif()

# Copies the sample SOURCE into WORK, optionally replaces its LuaMain.lua with LUA_MAIN (a text) or
# LUA_MAIN_FILE (a file), packs it
# with PACK, plays the packed app headless with PLAYER for 60 frames, and checks that the output
# (both streams) contains EXPECT.
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/ DESTINATION ${WORK}/src)
if(LUA_MAIN)
  file(WRITE ${WORK}/src/assets/lua/LuaMain.lua "${LUA_MAIN}")
elseif(LUA_MAIN_FILE)
  file(COPY_FILE ${LUA_MAIN_FILE} ${WORK}/src/assets/lua/LuaMain.lua)
endif()
execute_process(COMMAND ${PACK} ${WORK}/src ${WORK}/app RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "packing failed (${code}): ${err}")
endif()
file(GLOB bundles ${WORK}/app/streaming/*.ab)
if(NOT bundles)
  message(FATAL_ERROR "the packed app has no bundles")
endif()
execute_process(COMMAND ${PLAYER} ${WORK}/app --headless --frames 60 --step 0.016 --data ${WORK}/data
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the player ended with ${code}: ${err}")
endif()
string(FIND "${out}${err}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "expected '${EXPECT}' in:\n${out}${err}")
endif()

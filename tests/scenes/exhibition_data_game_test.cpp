// The exhibition's mesh data in a packed game: Lua loads the house and the furniture catalogue by
// logical name through ExGesture, and gets none for a missing name or an asset of another type.
#include "game_fixture.h"
#include "scenes/exhibition/ex_gesture.h"

namespace {

// The script runs inside the packed game and leaves its findings as strings in the global table
// results, which the test reads through LuaResult. The flag started is set last, so once it is
// there all the other entries are complete.
const char* kLuaMain = R"(
results = {}
function Start()
    local g = Native.Game.Exhibition.ExGesture.Instance
    local house = g:LoadHouseData("House_1")
    local room = house.Rooms[1]
    local face = room.Faces[1]
    results.house = house.Name .. " " .. #house.Rooms .. " " .. room.Index .. " " .. #room.Faces .. " " ..
        face.Normal.y .. " " .. #face.CellCenters .. " " .. face.DisableTypes[1]
    local map = g:LoadFurnitureData("Furniture"):GetFurnitureMap()
    results.furniture = map["sofa"].Height .. " " .. map["lamp"].Size.y
    results.missing = tostring(g:LoadHouseData("NoSuchHouse")) .. " " .. tostring(g:LoadFurnitureData("House_1"))
    results.started = true
end
)";

class ExhibitionDataGame : public GameTest {};

} // namespace

TEST_F(ExhibitionDataGame, LuaLoadsTheHouseAndTheCatalogueByName) {
    Write("assets/lua/LuaMain.lua", kLuaMain);
    Write("assets/exhibition/House_1.asset.json",
          R"({"$type": "Game.Exhibition.ExHouseMeshData", "Name": "Hall",
        "Rooms": [{"Index": 3, "Faces": [{"Index": 0, "Normal": {"x": 0, "y": 1, "z": 0},
                   "CellCenters": [{"x": 0.5, "y": 0.5}, {"x": 1.5, "y": 0.5}], "DisableTypes": [7]}]}]})");
    // The sofa is listed twice on purpose: the map keeps the later entry, so its height is 0.75
    // and not 1.
    Write("assets/exhibition/Furniture.asset.json",
          R"({"$type": "Game.Exhibition.ExFurnituresMeshData", "Furnitures": [
        {"Name": "sofa", "Height": 1}, {"Name": "lamp", "Size": {"x": 0.3, "y": 2, "z": 0.3}},
        {"Name": "sofa", "Height": 0.75}]})");
    Play();
    // An error in Start would leave started unset, and the test would stop here instead of
    // comparing half-filled results.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("started").IsNone(); }));
    // Name, number of rooms, the room's Index, number of faces, the normal's y, number of cell
    // centres, first disabled type. The Index 3 comes from the data and is not the position in the
    // list; 1.0 shows that y arrives as a float.
    EXPECT_EQ(LuaResult("house").AsString(), "Hall 1 3 1 1.0 2 7");
    EXPECT_EQ(LuaResult("furniture").AsString(), "0.75 2.0");
    EXPECT_EQ(LuaResult("missing").AsString(), "nil nil");
}

"""Looks for every bound type and member from Lua and from JavaScript inside the player.

reach.py PACK PLAYER SAMPLE WORK NAMES...

NAMES are the generator's lists of what each table binds ("lua Engine.Text" for a type,
"js Engine.Text text instance" for a member). The sample is copied into WORK with a LuaMain and
a first hub module that look up each name of their language the way a game does (through
Native), packed and played headless. Each script prints how many names it found and which it
missed; the test passes when neither misses any.
"""
import os
import re
import shutil
import subprocess
import sys

LUA = r'''
local wanted = [==[
@DATA@]==]

-- A type by its path under Native; nil when scripts cannot reach it.
local function resolve(path)
    local v = Native
    for part in path:gmatch("[^.]+") do
        local ok, r = pcall(function() return v[part] end)
        if not ok or r == nil then return nil end
        v = r
    end
    return v
end

-- Whether t (a class table or an instance) has the member: a method or constant reads as a value,
-- a property reads its value or fails in its getter. An unknown name reads nil without failing,
-- and so may a property: writing the nil back tells them apart, since only an unknown name is
-- refused as "no field".
local function has(t, name, offer)
    local read, v = pcall(function() return t[name] end)
    if read then offer(v) end
    if not read or v ~= nil then return true end
    local wrote, err = pcall(function() t[name] = nil end)
    return wrote or not tostring(err):find("no field", 1, true) and not tostring(err):find("no static field", 1, true)
end

-- Instances to look members up on, by type: what the look-up made, and every object that it read
-- on the way (an object's text names its class: "Engine.Transform: 12"). An instance also serves
-- its bases, so abstract classes are looked up on their descendants.
local bases, pool = {}, {}
local function offer(v)
    if type(v) ~= "userdata" then return end
    local ok, text = pcall(tostring, v)
    local name = ok and text:match("^([%w_.]+): %-?%d+$")
    while name do
        pool[name] = pool[name] or v
        name = bases[name]
    end
end

-- Makes one where a script can without arguments: a value or object with a constructor, or a
-- component on an inactive scratch object.
local scratch
local function make(full, cls)
    local ok, v = pcall(cls)
    if not (ok and type(v) == "userdata") then ok, v = pcall(scratch.AddComponent, scratch, cls) end
    if ok and type(v) == "userdata" then
        offer(v)
        pool[full] = pool[full] or v -- a value type's text may not name it
    end
end

function check()
    local types, statics, pending, missing, found = {}, {}, {}, {}, 0
    for line in wanted:gmatch("[^\n]+") do
        local full, name, kind = line:match("^(%S+)%s*(%S*)%s*(%S*)$")
        if name == "" then
            types[full] = resolve(full)
            if types[full] then found = found + 1 else missing[#missing + 1] = full end
        elseif kind == "base" then
            bases[full] = name
        elseif kind == "static" then
            statics[#statics + 1] = {full, name}
        else
            pending[#pending + 1] = {full, name}
        end
    end
    scratch = Native.Engine.SceneObject.Create("reach")
    scratch:SetActive(false)
    offer(scratch)
    offer(scratch.transform)
    for _, e in ipairs(statics) do
        local cls = types[e[1]]
        if cls and has(cls, e[2], offer) then found = found + 1 else missing[#missing + 1] = e[1] .. "." .. e[2] end
    end
    for full, cls in pairs(types) do make(full, cls) end
    -- Rounds until no instance member is left that a new instance could settle.
    repeat
        local left = {}
        for _, e in ipairs(pending) do
            local full, name = e[1], e[2]
            if not types[full] then
                missing[#missing + 1] = full .. "." .. name
            elseif pool[full] then
                if has(pool[full], name, offer) then found = found + 1 else missing[#missing + 1] = full .. "." .. name end
            else
                left[#left + 1] = e
            end
        end
        local progress = #left < #pending
        pending = left
    until not progress
    -- What is left are members of types that no script here can make or meet an instance of.
    print("reach lua: found " .. found .. ", missing " .. #missing .. ", no instance " .. #pending)
    for i = 1, math.min(#missing, 40) do print("reach lua missing: " .. missing[i]) end
    for i = 1, #pending do print("reach lua unchecked: " .. pending[i][1] .. "." .. pending[i][2]) end
end

'''

JS = r'''
const wanted = String.raw`@DATA@`;

function resolve(path) {
    let v = globalThis.Native;
    for (const part of path.split(".")) {
        try {
            v = v[part];
        } catch (e) {
            return undefined;
        }
        if (v === undefined || v === null) return undefined;
    }
    return v;
}

{
    const types = new Map();
    const missing = [];
    let found = 0;
    for (const line of wanted.split("\n")) {
        if (!line) continue;
        const [full, name, kind] = line.split(" ");
        if (kind === "base") continue;
        if (!types.has(full)) types.set(full, resolve(full));
        const cls = types.get(full);
        let ok;
        if (!name) ok = cls !== undefined;
        else if (kind === "static") ok = cls !== undefined && name in Object(cls);
        else ok = cls !== undefined && cls.prototype !== undefined && name in cls.prototype;
        if (ok) found++;
        else missing.push(name ? full + "." + name : full);
    }
    console.log("reach js: found " + found + ", missing " + missing.length + ", no instance 0");
    for (const m of missing.slice(0, 40)) console.log("reach js missing: " + m);
}

'''


# Real time grows under emulation by the factor that the test preset gives.
SLOWDOWN = float(os.environ.get("KALVET_TEST_SLOWDOWN", "1") or "1")


def main():
    pack, player, sample, work = sys.argv[1:5]
    wanted = {"lua": [], "js": []}
    for path in sys.argv[5:]:
        with open(path, encoding="utf-8") as f:
            for line in f:
                lang, _, rest = line.strip().partition(" ")
                if rest:
                    wanted[lang].append(rest)
    # A "base" line tells the look-up where a type derives from; it is no name to find.
    counts = {lang: sum(1 for n in names if not n.endswith(" base")) for lang, names in wanted.items()}
    shutil.rmtree(work, ignore_errors=True)
    src = os.path.join(work, "src")
    shutil.copytree(sample, src)
    main_lua = os.path.join(src, "assets", "lua", "LuaMain.lua")
    with open(main_lua, encoding="utf-8") as f:
        game = f.read()
    # The sample's own game runs as it is (a tap on its title screen's button opens the hub, whose
    # first module runs the JS half); the look-up runs first thing in its Start.
    game = game.replace("function Start()\n", "function Start()\n    check()\n", 1)
    with open(main_lua, "w", encoding="utf-8") as f:
        f.write(LUA.replace("@DATA@", "\n".join(wanted["lua"]) + "\n") + game)
    init = os.path.join(src, "resources", "puerts", "appInit.mjs")
    with open(init, encoding="utf-8") as f:
        hub = f.read()
    imports = "".join(l + "\n" for l in hub.splitlines() if l.startswith("import "))
    rest = "".join(l + "\n" for l in hub.splitlines() if not l.startswith("import "))
    with open(init, "w", encoding="utf-8") as f:
        f.write(imports + JS.replace("@DATA@", "\n".join(wanted["js"]) + "\n") + rest)

    app = os.path.join(work, "app")
    subprocess.run([pack, src, app], check=True)
    tap = os.path.join(work, "tap.txt")
    with open(tap, "w", encoding="utf-8") as f:
        f.write("0.3 touch 1 down 540 480\n0.4 touch 1 up 540 480\n")
    run = subprocess.run([player, app, "--headless", "--frames", "120", "--step", "0.016", "--data",
                          os.path.join(work, "data"), "--input", tap],
                         capture_output=True, text=True, errors="replace", timeout=100 * SLOWDOWN)
    out = run.stdout + run.stderr
    failed = run.returncode != 0
    for lang in ("lua", "js"):
        m = re.search(rf"reach {lang}: found (\d+), missing (\d+), no instance (\d+)", out)
        expected = counts[lang]
        if not m:
            print(f"the {lang} look-up did not report")
            failed = True
            continue
        found, missing, unchecked = (int(g) for g in m.groups())
        if missing or found + unchecked != expected:
            failed = True
        print(f"{lang}: found {found} of {expected}, missing {missing}"
              f" ({unchecked} members of types that the script could not make or meet an instance of)")
    if failed:
        print("\n".join(l for l in out.splitlines() if "reach" in l and "unchecked" not in l or "rror" in l)[:8000])
        print(f"the player ended with {run.returncode}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

-- The lobby's stage: a lit 3D scene made of a few meshes built here, under one sun.
local E = Native.Engine
local UI = require "demo.ui"
local Scene = {}

local function mesh(vertices, triangles)
    local m = E.Mesh()
    m.vertices = vertices
    m.triangles = triangles
    m:RecalculateNormals()
    m:RecalculateBounds()
    return m
end

-- A box of size sx, sy, sz resting on y = 0, each face with its own corners for flat light.
local function box(sx, sy, sz)
    local x, z = sx / 2, sz / 2
    local v, t = {}, {}
    local faces = {
        { { -x, 0, -z }, { -x, sy, -z }, { x, sy, -z }, { x, 0, -z } },   -- front
        { { x, 0, z }, { x, sy, z }, { -x, sy, z }, { -x, 0, z } },       -- back
        { { -x, sy, -z }, { -x, sy, z }, { x, sy, z }, { x, sy, -z } },   -- top
        { { -x, 0, z }, { -x, sy, z }, { -x, sy, -z }, { -x, 0, -z } },   -- left
        { { x, 0, -z }, { x, sy, -z }, { x, sy, z }, { x, 0, z } },       -- right
        { { -x, 0, z }, { -x, 0, -z }, { x, 0, -z }, { x, 0, z } },       -- bottom
    }
    for _, f in ipairs(faces) do
        local base = #v
        for _, p in ipairs(f) do v[#v + 1] = E.Vector3(p[1], p[2], p[3]) end
        for _, i in ipairs({ 0, 1, 2, 0, 2, 3 }) do t[#t + 1] = base + i end
    end
    return mesh(v, t)
end

-- A prism of n sides, radius r and height h, standing on y = 0.
local function prism(n, r, h)
    local v, t = {}, {}
    for i = 0, n - 1 do
        local a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
        local p0 = { r * math.sin(a0), r * math.cos(a0) }
        local p1 = { r * math.sin(a1), r * math.cos(a1) }
        local base = #v
        v[#v + 1] = E.Vector3(p0[1], 0, p0[2])
        v[#v + 1] = E.Vector3(p0[1], h, p0[2])
        v[#v + 1] = E.Vector3(p1[1], h, p1[2])
        v[#v + 1] = E.Vector3(p1[1], 0, p1[2])
        for _, k in ipairs({ 0, 2, 1, 0, 3, 2 }) do t[#t + 1] = base + k end
        base = #v
        v[#v + 1] = E.Vector3(0, h, 0)
        v[#v + 1] = E.Vector3(p1[1], h, p1[2])
        v[#v + 1] = E.Vector3(p0[1], h, p0[2])
        for _, k in ipairs({ 0, 2, 1 }) do t[#t + 1] = base + k end
    end
    return mesh(v, t)
end

local function material(hex)
    local m = E.Material(E.Shader.Find("Kalvet/Lit"))
    m:SetColor("_Color", UI.rgb(hex))
    return m
end

local function place(name, m, mat, x, y, z, yaw, parent)
    local o = E.SceneObject.Create(name)
    o.transform:SetParent(parent.transform, false)
    o.transform.localPosition = E.Vector3(x, y, z)
    o.transform.localRotation = E.Quaternion.Euler(0, yaw or 0, 0)
    o:AddComponent(E.MeshFilter).sharedMesh = m
    o:AddComponent(E.MeshRenderer).sharedMaterial = mat
    return o
end

function Scene.Build()
    local root = E.SceneObject.Create("LobbyStage")
    -- Behind everything, the night ground over the whole screen.
    local back = E.SceneObject.Create("Backdrop")
    back.transform:SetParent(root.transform, false)
    local backdrop = back:AddComponent(E.Camera)
    backdrop.clearFlags = E.CameraClearFlags.SolidColor
    backdrop.backgroundColor = UI.rgb("#141B2D")
    backdrop.cullingMask = 0
    backdrop.depth = -10

    local cam = E.SceneObject.Create("LobbyCamera")
    cam.transform:SetParent(root.transform, false)
    cam.transform.position = E.Vector3(0, 4.2, -8.5)
    cam.transform:LookAt(E.Vector3(0, 0.9, 0))
    local camera = cam:AddComponent(E.Camera)
    camera.clearFlags = E.CameraClearFlags.SolidColor
    camera.backgroundColor = UI.rgb("#141B2D")
    camera.fieldOfView = 50
    -- The stage shows in the band between the banner and the rooms.
    camera.rect = E.Rect(0, 0.435, 1, 0.355)

    local sun = E.SceneObject.Create("Sun")
    sun.transform:SetParent(root.transform, false)
    sun.transform.rotation = E.Quaternion.Euler(48, -35, 0)
    local light = sun:AddComponent(E.Light)
    light.type = E.LightType.Directional
    light.color = UI.rgb("#FFF1D6")
    light.intensity = 1.15
    light.shadows = E.LightShadows.Soft
    E.RenderSettings.ambientMode = E.AmbientMode.Trilight
    E.RenderSettings.ambientSkyColor = UI.rgb("#4A5C8C")
    E.RenderSettings.ambientEquatorColor = UI.rgb("#2A3556")
    E.RenderSettings.ambientGroundColor = UI.rgb("#141B2D")
    E.RenderSettings.sun = light

    place("Ground", box(14, 0.2, 9), material("#2A3A63"), 0, -0.2, 1.5, 0, root)
    place("Plinth", prism(6, 1.5, 0.35), material("#3A4A75"), 0, 0, 0, 0, root)
    local crystal = place("Crystal", prism(4, 0.75, 1.9), material("#2EC4B6"), 0, 0.35, 0, 45, root)
    place("CrateA", box(1.1, 1.1, 1.1), material("#FF9F1C"), -3.2, 0, 1.2, 20, root)
    place("CrateB", box(0.8, 0.8, 0.8), material("#E74C3C"), -2.3, 0, 2.4, -15, root)
    place("Tower", prism(8, 0.6, 2.6), material("#F4F1DE"), 3.3, 0, 1.8, 0, root)
    place("Step", box(2.2, 0.4, 1.2), material("#9AA5C0"), 2.4, 0, -0.6, -25, root)

    Scene.root, Scene.light, Scene.camera, Scene.crystal = root, light, camera, crystal
    return root
end

-- Turns the crystal slowly: the scene is live, not a still.
function Scene.Update(dt)
    if Scene.crystal and Scene.crystal:IsAlive() then
        Scene.spin = ((Scene.spin or 45) + 30 * dt) % 360
        Scene.crystal.transform.localRotation = E.Quaternion.Euler(0, Scene.spin, 0)
    end
end

-- Quality 1 low, 2 middle, 3 high: the framework's setting, and what the stage shows of it.
function Scene.ApplyQuality(q)
    Native.Util.Resource.ConfigManager.InstanceData.m_gameConfig.GameQuality = q
    if not Scene.light then return end
    Scene.light.shadows = (q == 1) and E.LightShadows.None or (q == 2 and E.LightShadows.Hard or E.LightShadows.Soft)
    Scene.light.intensity = (q == 1) and 0.9 or 1.15
end

-- The hub draws its own world: the stage steps aside meanwhile.
function Scene.Hide(hidden)
    if Scene.root and Scene.root:IsAlive() then Scene.root:SetActive(not hidden) end
end

function Scene.Destroy()
    if Scene.root and Scene.root:IsAlive() then E.SceneObject.Destroy(Scene.root) end
    Scene.root, Scene.light, Scene.camera, Scene.crystal = nil, nil, nil, nil
end

return Scene

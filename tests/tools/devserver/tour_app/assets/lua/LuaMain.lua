-- The tour's smallest road: the hot update against the development server's content, with the
-- stage lines that the demo logs on the same steps, then the end.
local function stage(name) print("demo: stage " .. name) end

function Start()
    local hot = Native.Game.HotUpdate.HotUpdateManager.Instance
    local downloading = false
    Native.ResourceConst.Cdn = Native.Engine.AppManifest.Current():GetString("devserver.content")
    hot.onProgress = function(step, value)
        if step == Native.Game.HotUpdate.HotUpdateProEnum.DownloadAssets and not downloading then
            downloading = true
            stage("update-progress")
        end
    end
    hot.onPause = function(reason)
        print("demo: update paused, reason " .. reason)
        hot:Restart(true)
    end
    hot.onComplete = function(restart)
        -- What was installed runs after the reset that the demo shows; the tour ends here.
        stage("update-done")
        stage("done")
        Native.Engine.FrameLoop.Quit()
    end
    stage("update-check")
    hot:Start()
end

function Update() end

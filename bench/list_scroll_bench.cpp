// ListScroll: one frame of a screen with two lists of 100,000 entries each, a pooled grid
// (KalvetScrollView, three cells a line) and a loop column (LoopVerticalLayoutGroup, ten
// children), both dragged a line a frame, with Lua filling every cell that comes in. Against
// ListScroll_Baseline: the same screen standing still, whose frame makes the same Lua calls on
// the same cells in a plain loop. The difference is what the lists cost.
//
// Counters: the grid's clones (they stay at one screenful) and the heap's growth from the first
// to the tenth of ten passes of 1,000 lines after the timed run.
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "ui/scroll/kalvet_scroll_view.h"
#include "ui/scroll/loop_layouts.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace Engine;

namespace {

constexpr int kEntries = 100000;
constexpr int kColumnChildren = 10;

constexpr const char* kScript = R"(
local E = Native.Engine
Cells = {texts = {}}
local function textOf(cache, go)
  local t = cache[go]
  if not t then t = go:GetComponent(E.Text); cache[go] = t end
  return t
end
function Cells:AfterInitCallback() end
function Cells:FirstNotice() end
function Cells:ActiveCellCallback(go, index)
  textOf(self.texts, go).text = tostring(index)
end
-- The loop column's children show entries first .. first + 9.
local rows = {}
function FillColumn(children, first)
  for i = 1, #children do
    textOf(rows, children[i]).text = tostring(first + i - 1)
  end
end
)";

struct Screen {
    Ref<LuaEnv> env;
    Ref<ScrollRect> gridView, columnView;
    Ref<KalvetScrollView> grid;
    Ref<LoopVerticalLayoutGroup> column;
    Ref<LuaTable> cells;
    Callback<void(std::vector<Ref<SceneObject>>, int)> fill;
    std::vector<Ref<SceneObject>> rows;
    int line = 0;

    Screen() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        SceneManager::CreateScene("Bench");
        env = MakeRef<LuaEnv>();
        env->DoString(kScript, "list");
        cells = env->GetTable("Cells");
        fill = env->Global<decltype(fill)>("FillColumn");
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();

        gridView = MakeView(canvas->transform(), "Grid", -130);
        grid = gridView->sceneObject()->AddComponent<KalvetScrollView>();
        grid->cellWidth = 80;
        grid->cellHeight = 70;
        grid->cellHeightSpace = 10;
        grid->perLineMaxCount = 3;
        grid->asyncActiveAndUnactiveCellCount = 0;
        auto cell = UI::CreateObject("Cell", canvas->transform());
        cell->sizeDelta({80, 70});
        cell->sceneObject()->AddComponent<Text>();
        grid->Init(cells, cell->sceneObject(), 0, 1);
        grid->SetCellCount(kEntries);

        columnView = MakeView(canvas->transform(), "Column", 130);
        column = columnView->content()->sceneObject()->AddComponent<LoopVerticalLayoutGroup>();
        column->spacing(10);
        column->LengthList.assign(kEntries, 70);
        for (int i = 0; i < kColumnChildren; ++i) {
            auto row = UI::CreateObject("Row", columnView->content());
            row->sizeDelta({240, 70});
            row->sceneObject()->AddComponent<Text>();
            rows.push_back(row->sceneObject());
        }
        column->OnLengthChange();
        FrameLoop::Step();
    }
    ~Screen() {
        FrameLoop::Shutdown();
        env->Dispose();
    }
    static Ref<ScrollRect> MakeView(const Ref<Transform>& parent, const char* name, float x) {
        auto rt = UI::CreateObject(name, parent);
        rt->sizeDelta({240, 600});
        rt->anchoredPosition({x, 0});
        auto content = UI::CreateObject("Content", rt);
        content->anchorMin({0, 1});
        content->anchorMax({0, 1});
        content->pivot({0, 1});
        content->sizeDelta({240, 0});
        auto view = rt->sceneObject()->AddComponent<ScrollRect>();
        view->content(content);
        view->horizontal(false);
        view->inertia(false);
        return view;
    }

    /// One frame of the lists dragged a line further (back to the top after the last line).
    void ScrollFrame() {
        line = (line + 1) % (kEntries / 3 - 10);
        const float y = 80.0f * static_cast<float>(line);
        gridView->content()->anchoredPosition({0, y});
        columnView->content()->anchoredPosition({0, y});
        // The loop column's script: the first shown entry starts the window.
        column->SetStartIndex(line + 1);
        column->OnLengthChange();
        fill(rows, line);
        FrameLoop::Step();
    }
    /// One frame of the still screen making the same Lua calls: the three cells that a new line
    /// brings, and the column's ten rows.
    void StillFrame() {
        line = (line + 1) % (kEntries / 3 - 10);
        for (int k = 0; k < 3; ++k) {
            const int index = line * 3 + 24 + k;
            Ref<SceneObject> go = grid->GetItemByIndex(k);
            std::vector<Value> args{Value(go), Value(index)};
            cells->CallMethod("ActiveCellCallback", args);
        }
        fill(rows, line);
        FrameLoop::Step();
    }
};

void ListScroll(benchmark::State& state) {
    Screen screen;
    int peakClones = 0;
    for (auto _ : state) {
        screen.ScrollFrame();
        peakClones = std::max(peakClones, screen.grid->PoolSize());
    }
    // Ten passes of 1,000 lines: the heap after the first and after the last.
    // (From line 10,000 on, so that every label has five digits: a longer label's mesh grows.)
    std::size_t first = 0, last = 0;
    screen.line = 10000;
    for (int pass = 0; pass < 10; ++pass) {
        for (int k = 0; k < 1000; ++k) screen.ScrollFrame();
        screen.env->DoString("collectgarbage()", "gc");
        (pass == 0 ? first : last) = mallinfo2().uordblks;
    }
    state.counters["clones"] = peakClones;
    state.counters["screenful"] = screen.grid->maxShowdCellCount();
    state.counters["heapGrowthKB"] = (static_cast<double>(last) - static_cast<double>(first)) / 1024.0;
}

void ListScroll_Baseline(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) screen.StillFrame();
}

} // namespace

BENCHMARK(ListScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListScroll_Baseline)->Unit(benchmark::kMicrosecond);

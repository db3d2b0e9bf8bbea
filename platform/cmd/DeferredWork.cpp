#include "platform/cmd/DeferredWork.h"

#include <utility>
#include <vector>

namespace qor::cmd {

namespace {

struct TPending {
    const void* owner;
    std::function<void()> work;
};

std::vector<TPending>& gPending()
{
    static std::vector<TPending> pending;
    return pending;
}

bool gRunning = false;

} // namespace

void gDeferUntilCommandEnd(const void* owner, std::function<void()> work)
{
    for (TPending& pending : gPending()) {
        if (pending.owner == owner) {
            pending.work = std::move(work);
            return;
        }
    }
    gPending().push_back({owner, std::move(work)});
}

void gCancelDeferredWork(const void* owner)
{
    auto& list = gPending();
    std::erase_if(list, [owner](const TPending& pending) { return pending.owner == owner; });
}

bool gHasDeferredWork(const void* owner)
{
    for (const TPending& pending : gPending())
        if (pending.owner == owner)
            return true;
    return false;
}

void gRunDeferredWork()
{
    if (gRunning)
        return;
    gRunning = true;
    // Taken off the list before it runs, so the work may defer again (it then
    // runs in the next round) or cancel others.
    while (!gPending().empty()) {
        TPending next = std::move(gPending().front());
        gPending().erase(gPending().begin());
        try {
            if (next.work)
                next.work();
        } catch (...) {
            // A refresh that failed leaves its view as it was; the others still run.
        }
    }
    gRunning = false;
}

} // namespace qor::cmd

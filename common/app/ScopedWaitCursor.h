#pragma once

#include <functional>

namespace cmn
{
/** Shows the wait cursor for its lifetime. Scopes nest over one process-wide count: the first
    open scope shows the cursor and the last one to close restores the normal cursor. [message] */
class ScopedWaitCursor
{
public:
    ScopedWaitCursor();
    ~ScopedWaitCursor();

    /** The number of scopes open now. */
    static int getNestingCount() noexcept;

    /** Replaces what shows (true) and restores (false) the cursor (tests record the switches);
        null restores the desktop's wait cursor. */
    using CursorSwitch = std::function<void (bool show)>;
    static void setCursorSwitch (CursorSwitch cursorSwitch);

private:
    ScopedWaitCursor (const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator= (const ScopedWaitCursor&) = delete;
};
} // namespace cmn

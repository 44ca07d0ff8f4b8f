#pragma once

namespace qor
{
/** Told the time the backing-track page shows for its timeline (the playhead, or the marker or
    selection edge being dragged) whenever it changes by a tenth of a second. [message] */
class QorTimelineListener
{
public:
    virtual ~QorTimelineListener() = default;
    virtual void timelineTimeChanged (double seconds) = 0;
};
} // namespace qor

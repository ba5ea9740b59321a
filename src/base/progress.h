#pragma once

#include <functional>

// Progress of a long step, shown by the window's progress bar; all calls are optional.
struct ProgressSink
{
    std::function<void(int maximum)> show;
    std::function<void(int position)> position;
    std::function<void()> hide;
};

// Shows the progress for the length of one step and hides it on the way out, errors included.
class ProgressScope
{
public:
    ProgressScope(const ProgressSink &sink, int maximum) : m_sink(sink)
    {
        if (m_sink.show)
            m_sink.show(maximum);
    }
    ~ProgressScope()
    {
        if (m_sink.hide)
            m_sink.hide();
    }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;
    void position(int value) const
    {
        if (m_sink.position)
            m_sink.position(value);
    }

private:
    const ProgressSink &m_sink;
};

/*
 * Writes messages and a progress bar to stderr under one mutex, which also guards the bar's text
 * and the interrupt note; a message wipes the bar, prints its line and draws the bar again from
 * the kept text.
 */
#include "tools/console.h"

#include <cstdio>
#include <mutex>

namespace mistvale::tools {

namespace {

std::mutex lock;
std::string bar;  // as last drawn; empty when none is shown
std::string note = "nothing was written";

// Callers already hold the lock; taking it again here would deadlock, as std::mutex is not
// recursive.
void write(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

namespace console {

void say(const std::string& text)
{
    std::lock_guard<std::mutex> held(lock);
    if (!bar.empty()) write("\r\033[K");
    write("mistvale-render: " + text + "\n");
    if (!bar.empty()) write(bar);
}

void drawBar(const std::string& text)
{
    std::lock_guard<std::mutex> held(lock);
    bar = "\r" + text + "\033[K";
    write(bar);
}

void clearBar()
{
    std::lock_guard<std::mutex> held(lock);
    if (!bar.empty()) write("\r\033[K");
    bar.clear();
}

void setInterruptNote(const std::string& text)
{
    std::lock_guard<std::mutex> held(lock);
    note = text;
}

void interrupted(int)
{
    std::lock_guard<std::mutex> held(lock);
    if (!bar.empty()) write("\n");
    bar.clear();
    write("mistvale-render: interrupted; " + note + "\n");
}

}  // namespace console

}  // namespace mistvale::tools

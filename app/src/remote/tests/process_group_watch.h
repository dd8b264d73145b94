// Test helper: whether any live (not yet zombie) process still belongs to a process group, read from /proc.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kestova::test_support {

inline bool group_has_live_process(int group) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;  // the process has just gone
    // "pid (comm) state ppid pgrp ...": comm may hold spaces, so read after its closing parenthesis.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    char state = 0;
    int parent = 0, process_group = 0;
    fields >> state >> parent >> process_group;
    if (process_group == group && state != 'Z' && state != 'X') return true;
  }
  return false;
}

// SIGKILL is delivered asynchronously: give a killed group a generous moment to die.
inline bool group_gone_soon(int group) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (group_has_live_process(group)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace kestova::test_support

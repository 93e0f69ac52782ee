// The few file-writing chores that the commands share.
#pragma once

#include <string>
#include <string_view>

// Writes all of `dados` to `fd`, going on after interrupted and short writes.
// On failure returns false with errno set.
bool EscreverTudo(int fd, std::string_view dados);

// "op caminho: message", the cause of a failed system call with error `err`.
std::string ErroDeSistema(std::string_view op, std::string_view caminho, int err);

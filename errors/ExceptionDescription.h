// One narrow line describing a caught exception, for the log.
#pragma once

#include "ComError.h"

#include <cstdint>
#include <string>

// "Exception[ in context]: message[ [file(line)]]". Null texts are allowed.
std::string DescribeException(const char* message, const char* context, const char* sourceFile,
                              int32_t line);
std::string DescribeException(const char* message, const char* sourceFile, int32_t line);

// "Exception 0x<code>[ in context]: reason[ (Source: ...; Interface: ...)][ [file(line)]]".
std::string DescribeComError(const _com_error& error, const char* context,
                             const char* sourceFile, int32_t line);
std::string DescribeComError(const _com_error& error, const char* sourceFile, int32_t line);

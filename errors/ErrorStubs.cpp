// Placeholder definitions until the error descriptions are complete.
#include "ExceptionDescription.h"
#include "StructuredException.h"

_com_error::_com_error(HRESULT result, IErrorInfo* errorInfo, bool) : result_(result), errorInfo_(errorInfo) {}
_com_error::_com_error(const _com_error& other) : result_(other.result_), errorInfo_(nullptr) {}
_com_error::~_com_error() {}
std::string DescribeException(const char* message, const char*, int32_t) { return message ? message : ""; }
std::string DescribeComError(const _com_error&, const char*, int32_t) { return std::string(); }
int CallWithStructuredExceptionGuard(int (*body)(void*), void* context) { return body(context); }

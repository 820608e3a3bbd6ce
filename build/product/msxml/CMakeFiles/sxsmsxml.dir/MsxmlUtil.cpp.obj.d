msxml/CMakeFiles/sxsmsxml.dir/MsxmlUtil.cpp.obj: \
 /work/main/msxml/MsxmlUtil.cpp /work/main/msxml/MsxmlUtil.h

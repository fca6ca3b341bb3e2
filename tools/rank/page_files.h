// The built page, served from its folder and from nowhere else.
#pragma once

#include <httplib.h>

#include <string>

// Answers a GET of `request.path` from the page's folder: the file, or its compressed copy
// (NAME.br, NAME.gz) to a browser that takes it; 404 for anything that is not a regular file
// inside the folder (".." in any form, hidden names, links out of it, pipes, folders).
void ServePageFile(const std::string& pageDir, const httplib::Request& request,
                   httplib::Response& response);

// The picture cache: one file per stored deal, "<ID>.jpg" in the folder "Image" beside the
// database. Paths are narrow texts with '/' separators.
#pragma once

#include <string>

class TransferAbort;

// "Image" when <dataDir>Image exists or could be created, else "" (pictures then go into the
// data folder itself).
std::string PrepareImageFolder(const std::string& dataDir);

// <dataDir><name>/, or <dataDir> when `name` is empty.
std::string PictureFolder(const std::string& dataDir, const std::string& name);

// Downloads the picture of a deal about to be stored as `id`. Only addresses whose part from the
// last '.' is exactly ".jpg" are fetched. Gives the local path <dir><id>.jpg when the picture
// arrived, else "" (the deal then shows the default picture).
std::string CachePicture(const std::string& address, const std::string& dir, const std::string& id,
                         TransferAbort* abort = nullptr);

// Built when the decoding libraries are not there: no movie can be opened.
#include "platform/movie/Movie.h"

namespace movie {

std::unique_ptr<IMovie> OpenDecodedMovie(os::File, Container, std::string& error) {
    error = "the program was built without a movie decoder";
    return nullptr;
}

bool CanDecodeMovies() { return false; }

}  // namespace movie

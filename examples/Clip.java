import java.awt.image.BufferedImage;
import java.io.IOException;

/** Frames of one size, fetched one at a time so that a long sequence need not fit into memory. */
interface Clip {
  int length();

  BufferedImage frame(int index) throws IOException;
}

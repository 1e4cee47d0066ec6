import java.lang.reflect.Method;
import java.util.Arrays;
import java.util.Objects;

/** All the test framework that is needed here. */
final class Check {
  /** Runs the static methods whose names begin with "test". */
  static void runTestsOf(Class<?> suite) throws ReflectiveOperationException {
    for (Method method : suite.getDeclaredMethods()) {
      if (!method.getName().startsWith("test"))
        continue;
      System.out.println("Running " + method.getName());
      method.invoke(null);
    }
  }

  static void that(boolean condition, String what) {
    if (!condition)
      throw new AssertionError(what);
  }

  static void equal(Object expected, Object actual) {
    if (!Objects.deepEquals(expected, actual)) {
      throw new AssertionError(
          "expected, got: " + Arrays.deepToString(new Object[] {expected, actual}));
    }
  }
}
